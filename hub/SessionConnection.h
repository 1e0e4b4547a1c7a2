#pragma once
// The half of a hub connection that every protocol hands alike to its
// session and user list: the link's state, the queue of events, how the
// session ended, the users. A protocol unit derives from it, binds its
// session and list once, and brings its own poll and its sending half.

#include "hub/HubConnection.h"

class HubSession;
class UserList;

class SessionConnection : public HubConnection {
public:
    HubEvent nextEvent() override;
    bool isConnected() override;
    bool isLoggedIn() override;
    const std::string& connectFailure() const override;
    bool hasQueuedEvents() const override;
    int descriptor() const override;
    bool hasUnsent() const override;
    bool wasRedirected() const override;
    bool passwordRefused() const override;
    void close() override;

    size_t userCount() const override;
    void copyUsers(HubUser* users, size_t capacity) const override;
    bool findUser(const std::string& nick, HubUser& record) const override;

protected:
    // Both live as long as the protocol unit that binds them.
    void bind(HubSession& session, const UserList& users);
    // Reads what has arrived and acts on it, as the protocol does.
    virtual void poll() = 0;

private:
    HubSession* session_ = nullptr;
    const UserList* users_ = nullptr;
};
