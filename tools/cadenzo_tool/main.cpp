/*
 * Passes the arguments to ToolMain and exits with its result.
 */
#include "tools/cadenzo_tool/tool_commands.h"

int main(int argc, char** argv) {
    return ToolMain(argc, argv);
}
