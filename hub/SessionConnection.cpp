/*
 * Answers for a hub connection out of the bound session, its link and the user list; nextEvent,
 * isConnected and isLoggedIn poll first, while the const queries report the state as it stands.
 */
#include "hub/SessionConnection.h"

#include "hub/HubSession.h"
#include "hub/UserList.h"

// Has to come before the other calls, which go through these two pointers, null until then.
void SessionConnection::bind(HubSession& session, const UserList& users)
{
    session_ = &session;
    users_ = &users;
}

HubEvent SessionConnection::nextEvent()
{
    poll();
    return session_->next();
}

bool SessionConnection::isConnected()
{
    poll();
    return session_->link().isConnected();
}

// The order matters: isConnected polls, so loggedIn is read after that poll, and a dropped link
// gives false whatever loggedIn says.
bool SessionConnection::isLoggedIn() { return isConnected() && session_->loggedIn; }

const std::string& SessionConnection::connectFailure() const { return session_->link().failure(); }

bool SessionConnection::hasQueuedEvents() const { return session_->hasQueuedEvents(); }

int SessionConnection::descriptor() const { return session_->link().descriptor(); }

bool SessionConnection::hasUnsent() const { return session_->link().hasUnsent(); }

bool SessionConnection::wasRedirected() const { return session_->redirected; }

bool SessionConnection::passwordRefused() const { return session_->passwordRefused; }

void SessionConnection::close() { session_->link().close(); }

size_t SessionConnection::userCount() const { return users_->count(); }

void SessionConnection::copyUsers(HubUser* users, size_t capacity) const { users_->copyTo(users, capacity); }

bool SessionConnection::findUser(const std::string& nick, HubUser& record) const
{
    return users_->find(nick, record);
}
