#include "tool.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace tavro::declare {

void bad_input(const std::string& what) {
    std::cerr << "tavro-declare: " << what << "\n";
    std::exit(status_bad_input);
}

std::vector<std::string> split_list(const std::string& s) {
    std::vector<std::string> r;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, ','))
        if (!item.empty()) r.push_back(item);
    return r;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has_text(const Entry& e) {
    if (e.result_info.text) return true;
    for (const TypeInfo& t : e.arg_info)
        if (t.text) return true;
    return false;
}

}  // namespace tavro::declare
