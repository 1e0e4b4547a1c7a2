// Dispatcher bot: public !commands handled by one switch, a flood guard per
// user kept in a closure, and try around the numbers a web server sends.
//
//   !help          the commands
//   !roll N        a number from 1 to N (6 without N)
//   !count         how many commands you sent since the bot came
//   !number URL    the number the page at URL holds, summed with the last one
//
// In velt-host, with the chatlink and webfetch plug-ins, add an
// nmdc_connect line as in headless-bot.js.

commandsPerMinute = 5;

// The guard of one user: a closure that counts the user's commands and
// says whether one more is allowed this minute.
function makeGuard() {
  var sent = 0;
  var inMinute = 0;
  var minuteStart = Clock.seconds();
  return function() {
    var now = Clock.seconds();
    if (now - minuteStart >= 60) {
      minuteStart = now;
      inMinute = 0;
    }
    sent++;
    inMinute++;
    return inMinute <= commandsPerMinute ? sent : 0;
  };
}

// "@" in front of each nick, so that no nick clashes with a member such as
// "length".
guards = {};

function guardOf(nick) {
  if (!(("@" + nick) in guards))
    guards["@" + nick] = makeGuard();
  return guards["@" + nick];
}

// The whole number a page holds, or a thrown error: the fetch failed, or the
// page is no number.
function fetchNumber(url) {
  var page = httpGet(url);
  if (page == "")
    throw {message: "no answer from " + url};
  var digits = "0123456789";
  var n = 0;
  for (var i = 0; i < page.length; i++) {
    var d = digits.indexOf(page[i]);
    if (d < 0) {
      if (i > 0 && (page[i] == "\n" || page[i] == "\r"))
        break;
      throw {message: "not a number at " + url};
    }
    n = n * 10 + d;
  }
  return n;
}

lastNumber = 0;

// The answer to one chat line, or "" when it is no command of ours.
function answerFor(nick, message) {
  if (message.indexOf("!") != 0)
    return "";
  var space = message.indexOf(" ");
  var word = space < 0 ? message : message.substring(0, space);
  var rest = space < 0 ? "" : message.substring(space + 1, message.length);
  var count = guardOf(nick)();
  if (count == 0)
    return "";  // flooding: no answer until the minute is over
  switch (word) {
  case "!help":
    return "Commands: !help, !roll N, !count, !number URL";
  case "!roll":
    var sides = rest == "" ? 6 : Integer.parseInt(rest);
    if (sides < 1)
      return nick + ": !roll takes a number above 0.";
    return nick + " rolls " + Math.randInt(1, sides) + " of " + sides + ".";
  case "!count":
    return nick + ": that is your command number " + count + ".";
  case "!number":
    try {
      var n = fetchNumber(rest);
      lastNumber += n;
      return nick + ": " + n + " (" + lastNumber + " in all)";
    } catch (e) {
      return nick + ": " + e.message;
    }
  default:
    return "";
  }
}

function dispatchPublic(nick, message) {
  var answer = answerFor(nick, message);
  if (answer != "")
    sayPublic(answer);
}

// velt-host names the hub and web functions after its plug-ins.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!httpGet) httpGet = function(url) { return http_get(url); };

_onPublic.push(dispatchPublic);
