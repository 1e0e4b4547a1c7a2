// Welcome bot: greets everyone who arrives while it is on the hub, but not
// the users who were there already when it logged in (greeting a hub of
// 10,000 users one by one gets a bot kicked).
//
// In the client: `loadjs`, then `examples/welcome.js`. In velt-host, with the
// chatlink plug-in, add an nmdc_connect line as in headless-bot.js.

// Set to 1 to greet by private message instead of in public chat.
welcomePrivately = 0;

function welcomeNewcomer(nick) {
  // 1 while the hub is still listing the users present at our log-in.
  if (_joinAtLogin == 1) return;
  if (welcomePrivately == 1) {
    sayPrivate(nick, "Welcome to the hub, " + nick + "! Type !help in the chat for the bot's commands.");
  } else {
    sayPublic("Welcome, " + nick + "!");
  }
}

// velt-host names the hub functions after its plug-in.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!sayPrivate) sayPrivate = function(nick, text) { nmdc_pm(nick, text); };

// Other bots may have made the list already: add to it, do not replace it.
if (!_onJoin) _onJoin = [];
_onJoin.push(welcomeNewcomer);
