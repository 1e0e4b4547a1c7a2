#pragma once

#include <string>

// Letters and digits stay; every other byte becomes '%' and two upper-case
// hex digits (a space is "%20", never '+'). Stops at the first zero byte.
std::string percentEscape(const std::string& text);
