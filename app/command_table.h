// The program's commands and who carries out each. An entry without a
// handler belongs to a window that is not part of the program yet; its
// command stays disabled (see commands_not_yet_built.h) until the window
// arrives and fills its place here.
#pragma once

#include <cstdint>
#include <span>

class CatalogApp;

using CommandHandler = void (*)(CatalogApp& app);

struct CommandEntry {
    std::uint16_t command;
    CommandHandler handler;
};

std::span<const CommandEntry> CommandTable();

// The handler of a command, or nullptr.
CommandHandler CommandHandlerFind(std::uint16_t command);
