// Table names and file names: spaces removed, the semicolon split, the
// extension rule with '/' as the directory separator, the cut to 64.
#include "engine/tables/table_names.h"

#include "engine/files/db_file.h"

TableNames TableNamesSplit(std::string_view tableName) {
    std::string name;
    name.reserve(tableName.size());
    for (char c : tableName)
        if (c != ' ') name.push_back(c);
    auto semicolon = name.find(';');
    if (semicolon == std::string::npos) return {name, name};
    return {name.substr(0, semicolon), name.substr(semicolon + 1)};
}

std::string TableFileName(std::string_view base, std::string_view extension) {
    std::string result(base);
    auto dot = result.rfind('.');
    if (dot != std::string::npos && result.find('/', dot) == std::string::npos)
        result.resize(dot + 1);
    else
        result.push_back('.');
    result.append(extension);
    if (result.size() > kMaxPathLength) result.resize(kMaxPathLength);
    return result;
}
