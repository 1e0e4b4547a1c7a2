// Command bot: answers !help, !time and !seen NICK in public chat, and the
// same commands sent to it by private message, privately.
//
// !seen knows what happened since the bot came: when a nick last joined,
// left or said something. In velt-host, with the chatlink plug-in, add an
// nmdc_connect line as in headless-bot.js.

// Per nick ("@" in front, so that no nick clashes with a member such as
// "length"): when it was last seen, as Clock seconds, and doing what.
seenAt = {};
seenDoing = {};

function noteSeen(nick, doing) {
  seenAt["@" + nick] = Clock.seconds();
  seenDoing["@" + nick] = doing;
}

// The answer to one chat line, or "" when it is no command of ours.
function commandAnswer(nick, message) {
  if (message == "!help") return "Commands: !help, !time, !seen NICK";
  if (message == "!time") return "It is " + Clock.localText(Clock.seconds()) + ".";
  if (message.indexOf("!seen ") == 0) {
    var who = message.substring(6, message.length);
    // Looking a nick up adds an empty entry for it: the tables also grow
    // with the nicks asked about.
    if (seenAt["@" + who] == undefined) return "I have not seen " + who + ".";
    return who + " was last seen " + seenDoing["@" + who] + " at " + Clock.localText(seenAt["@" + who]) + ".";
  }
  return "";
}

function answerPublic(nick, message) {
  var answer = commandAnswer(nick, message);
  if (answer != "") sayPublic(answer);
  noteSeen(nick, "talking");
}

function answerPrivate(nick, message) {
  var answer = commandAnswer(nick, message);
  if (answer != "") sayPrivate(nick, answer);
}

// The users listed at our log-in were not seen doing anything yet; on a big
// hub, noting them all would also make the log-in slow.
function seenJoining(nick) {
  if (_joinAtLogin == 0) noteSeen(nick, "joining");
}

function seenLeaving(nick) { noteSeen(nick, "leaving"); }

// velt-host names the hub functions after its plug-in.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!sayPrivate) sayPrivate = function(nick, text) { nmdc_pm(nick, text); };

_onPublic.push(answerPublic);
_onPrivate.push(answerPrivate);
if (!_onJoin) _onJoin = [];
if (!_onQuit) _onQuit = [];
_onJoin.push(seenJoining);
_onQuit.push(seenLeaving);
