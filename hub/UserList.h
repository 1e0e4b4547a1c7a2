#pragma once
// The hub's user list: one record per nick, kept in bytewise nick order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct HubUser {
    std::string nick;
    std::string description; // the "$MyINFO" description, client tag included
    int64_t share = 0;
};

class UserList {
public:
    // Stores the record under its nick, replacing every field of a known
    // user. True when the nick was not listed before.
    bool enter(const HubUser& record);
    // True when the nick was listed.
    bool remove(const std::string& nick);

    size_t count() const { return users_.size(); }
    // The first min(capacity, count()) records in list order.
    void copyTo(HubUser* records, size_t capacity) const;
    // Copies the record out when the nick is listed; leaves record alone
    // otherwise.
    bool find(const std::string& nick, HubUser& record) const;

private:
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values: upper case before lower case, 0xE9 after 'z'.
    std::map<std::string, HubUser> users_;
};

// Reads the parameter text of "$MyINFO":
// "$ALL nick description$ $connection$e-mail$share$". False when it does not
// have exactly seven '$'-separated pieces or fewer than three words before
// the first '$'; record is then left empty.
bool parseMyInfo(const std::string& parameters, HubUser& record);
