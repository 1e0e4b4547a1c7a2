/*
 * Reads one ADC line into an AdcCommand and escapes text for lines going out. The line is split at
 * spaces first and each parameter is unescaped afterwards; the other way round, a space inside a
 * parameter would split it. The type letter decides how many words after the header are SIDs, and
 * what remains are parameters.
 */
#include "hub/AdcCommand.h"

#include "common/StringUtil.h"

#include <cstring>

namespace {

bool isBase32Character(char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); }

bool isUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// How many SIDs follow the name for each type.
int sidCount(char type)
{
    switch (type) {
    case 'B':
    case 'F':
        return 1;
    case 'D':
    case 'E':
        return 2;
    case 'C':
    case 'H':
    case 'I':
    case 'U':
        return 0;
    default:
        // Marks an unknown type letter. parseAdcCommand has to reject it before the count is cast
        // to size_t.
        return -1;
    }
}

} // namespace

std::string AdcCommand::positional(size_t index) const
{
    return index < parameters.size() ? parameters[index] : std::string();
}

bool AdcCommand::named(const char* code, std::string& value, size_t from) const
{
    for (size_t i = from; i < parameters.size(); ++i) {
        // compare stops at the end of a short parameter instead of failing. With code "NI",
        // "NIbob" gives "bob", and a bare "NI" gives true with an empty value.
        if (parameters[i].compare(0, 2, code) == 0 && parameters[i].size() >= 2) {
            value = parameters[i].substr(2);
            return true;
        }
    }
    return false;
}

bool isAdcSid(const std::string& text)
{
    if (text.size() != 4)
        return false;
    for (char c : text) {
        if (!isBase32Character(c))
            return false;
    }
    return true;
}

std::string adcEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The backslash is escaped as well, so that a typed "\s" arrives as those two characters
        // and not as a space.
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ')
            out += "\\s";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// On failure out keeps what was decoded before the bad escape; parseAdcCommand throws that part
// away.
bool adcUnescape(const std::string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        if (text[i] == 's')
            out += ' ';
        else if (text[i] == 'n')
            out += '\n';
        else if (text[i] == '\\')
            out += '\\';
        else
            return false;
    }
    return true;
}

// A false return can leave command partly filled, so callers must not use it then.
bool parseAdcCommand(const std::string& line, AdcCommand& command, std::string& error)
{
    command = AdcCommand();
    std::vector<std::string> words = splitString(line, " ");
    const std::string& header = words[0];
    if (header.size() != 4 || !isUpperOrDigit(header[1]) || !isUpperOrDigit(header[2]) || !isUpperOrDigit(header[3])
        || sidCount(header[0]) < 0) {
        error = "Invalid command header";
        return false;
    }
    command.type = header[0];
    command.name = header.substr(1);
    const size_t sids = static_cast<size_t>(sidCount(command.type));
    // Has to come before the loop that indexes the SIDs: "EMSG AAAA" has two words where three are
    // needed.
    if (words.size() < 1 + sids) {
        error = "Missing SID";
        return false;
    }
    for (size_t i = 1; i <= sids; ++i) {
        if (!isAdcSid(words[i])) {
            error = "Invalid SID";
            return false;
        }
    }
    if (sids >= 1)
        command.from = words[1];
    if (sids == 2)
        command.to = words[2];
    for (size_t i = 1 + sids; i < words.size(); ++i) {
        std::string value;
        if (!adcUnescape(words[i], value)) {
            error = "Invalid escape";
            return false;
        }
        command.parameters.push_back(std::move(value));
    }
    return true;
}
