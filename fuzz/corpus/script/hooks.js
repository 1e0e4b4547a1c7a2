function echo(nick, message) { sayPublic(nick + " said " + message); }
_onPublic.push(echo); for (_jsti = 0; _jsti < _onPublic.length; _jsti++) _onPublic[_jsti]("bob", "!hello\"\\ x");