// The program's commands and who carries out each.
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
