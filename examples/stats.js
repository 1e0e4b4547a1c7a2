// Statistics bot: counts the public lines of every nick and answers, in
// public chat, in any case and with spaces around (its names start with
// "stats", so that it loads beside the other bots):
//   !top          the ten nicks with the most lines, most first
//   !lines NICK   how many lines NICK has said, and when it last talked
//   !fact         a line from a web service that answers in JSON,
//                 {"fact": "...", "source": "..."}, at statsFactUrl
//
// In velt-host, with the chatlink and webfetch plug-ins, add an
// nmdc_connect line as in headless-bot.js.

statsFactUrl = "http://127.0.0.1:8080/fact.json";

// Per nick, lowercased, "@" in front so that no nick clashes with a member
// such as "length": { nick as written last, lines, last seen (Date ms) }.
statsTalkers = {};

function statsNoteLine(nick) {
  var key = "@" + nick.toLowerCase();
  if (!statsTalkers.hasOwnProperty(key)) statsTalkers[key] = { nick: nick, lines: 0, last: 0 };
  var entry = statsTalkers[key];
  entry.nick = nick;
  entry.lines = entry.lines + 1;
  entry.last = Date.now();
}

// "alice 12, bob 7, ...": the ten with the most lines; ties keep the
// order in which the nicks first talked (sort is stable).
function statsTopTen() {
  var list = Object.keys(statsTalkers).map(function(key) { return statsTalkers[key]; });
  list.sort(function(a, b) { return b.lines - a.lines; });
  var shown = list.slice(0, 10).map(function(entry) { return entry.nick + " " + entry.lines; });
  if (shown.length == 0) return "Nobody has talked yet.";
  return "Top talkers: " + shown.join(", ");
}

function statsLinesAnswer(who) {
  var key = "@" + who.toLowerCase();
  if (!statsTalkers.hasOwnProperty(key)) return "I have not seen " + who + " talking.";
  var entry = statsTalkers[key];
  var when = new Date(entry.last);
  var minutes = Math.floor((Date.now() - entry.last) / 60000);
  return entry.nick + " has said " + entry.lines + " lines, the last " + minutes + " minutes ago (" +
    when.toISOString().substr(11, 8) + " UTC).";
}

// The web answer is read with JSON.parse, which runs no code: a page that
// sends something else is a script error, caught here.
function statsFactAnswer() {
  var text = httpGet(statsFactUrl);
  try {
    var answer = JSON.parse(text);
    if (typeof answer.fact != "string") return "The fact service answered without a fact.";
    return answer.fact.trim() + " (" + answer.source + ")";
  } catch (e) {
    return "The fact service did not answer in JSON.";
  }
}

// The answer to one chat line, or "" when it is no command of ours.
function statsAnswer(message) {
  var command = message.trim().toLowerCase();
  if (command == "!top") return statsTopTen();
  if (command == "!fact") return statsFactAnswer();
  if (command.startsWith("!lines ")) return statsLinesAnswer(message.trim().substr(7).trim());
  return "";
}

function statsCountAndAnswer(nick, message) {
  var answer = statsAnswer(message);
  if (answer != "") sayPublic(answer);
  statsNoteLine(nick);
}

// velt-host with the chatlink and webfetch plug-ins names these after them.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!httpGet) httpGet = function(url) { return http_get(url); };

_onPublic.push(statsCountAndAnswer);
