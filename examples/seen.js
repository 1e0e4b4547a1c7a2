// Seen bot whose memory survives a restart: answers "!seen NICK" in public
// chat (or privately, when asked privately) with when NICK last talked,
// joined or left. The table is kept in the data folder with filePut, as
// seen.txt, a few seconds after it changed (from a timer), and read back
// with fileGet when the bot starts, so a restart, or a crash, loses at most
// those seconds.
//
// In velt-host, with the chatlink plug-in, add an nmdc_connect line as in
// headless-bot.js; the table then goes to velt-host's --data folder.

if (!seenSaveEveryMs) seenSaveEveryMs = 5000;
seenFile = "seen.txt";
// A loop runs at most 8192 rounds: the table stays below that.
seenMostNicks = 5000;

// Per nick ("@" in front, so that no nick clashes with a member such as
// "length"): when it was last seen, as Clock seconds, and doing what; and
// the nicks in the order they came, for saving.
seenAt = {};
seenDoing = {};
seenNicks = [];
seenChanged = 0;

function noteSeen(nick, doing) {
  if (seenAt["@" + nick] == undefined) {
    // A nick with a line break would break the file's lines.
    if (seenNicks.length >= seenMostNicks || nick.indexOf("\n") >= 0) return;
    seenNicks.push(nick);
  }
  seenAt["@" + nick] = Clock.seconds();
  seenDoing["@" + nick] = doing;
  seenChanged = 1;
}

// One line per nick: "SECONDS DOING NICK" (the nick last: it may hold
// spaces).
function saveSeen() {
  if (seenChanged == 0) return;
  var text = "";
  for (var i = 0; i < seenNicks.length; i++) {
    var nick = seenNicks[i];
    text += seenAt["@" + nick] + " " + seenDoing["@" + nick] + " " + nick + "\n";
  }
  filePut(seenFile, text);
  seenChanged = 0;
}

function loadSeenLine(line) {
  var first = line.indexOf(" ");
  if (first <= 0) return;
  var rest = line.substring(first + 1, line.length);
  var second = rest.indexOf(" ");
  if (second <= 0) return;
  var nick = rest.substring(second + 1, rest.length);
  if (seenAt["@" + nick] == undefined) seenNicks.push(nick);
  seenAt["@" + nick] = Integer.parseInt(line.substring(0, first));
  seenDoing["@" + nick] = rest.substring(0, second);
}

function loadSeen() {
  var text = fileGet(seenFile);
  // Nothing stored yet: the first run.
  if (text == undefined) return;
  var lines = text.split("\n");
  for (var i = 0; i < lines.length && i < seenMostNicks; i++) loadSeenLine(lines[i]);
}

function seenAnswer(message) {
  if (message.indexOf("!seen ") != 0) return "";
  var who = message.substring(6, message.length);
  if (seenAt["@" + who] == undefined) return "I have not seen " + who + ".";
  return who + " was last seen " + seenDoing["@" + who] + " at " + Clock.localText(seenAt["@" + who]) + ".";
}

function seenPublic(nick, message) {
  var answer = seenAnswer(message);
  if (answer != "") sayPublic(answer);
  noteSeen(nick, "talking");
}

function seenPrivate(nick, message) {
  var answer = seenAnswer(message);
  if (answer != "") sayPrivate(nick, answer);
}

// The users listed at our log-in were not seen doing anything yet.
function seenJoining(nick) {
  if (_joinAtLogin == 0) noteSeen(nick, "joining");
}

function seenLeaving(nick) { noteSeen(nick, "leaving"); }

// velt-host names the hub functions after its plug-in.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!sayPrivate) sayPrivate = function(nick, text) { nmdc_pm(nick, text); };

loadSeen();
setInterval(saveSeen, seenSaveEveryMs);
_onPublic.push(seenPublic);
_onPrivate.push(seenPrivate);
if (!_onJoin) _onJoin = [];
if (!_onQuit) _onQuit = [];
_onJoin.push(seenJoining);
_onQuit.push(seenLeaving);
