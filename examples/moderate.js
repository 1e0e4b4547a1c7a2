// Moderation bot: checks every public line against a table of patterns and
// warns the nick in public chat, naming what it caught; links are allowed
// to the hosts in moderateHosts only. Its names start with "moderate", so
// that it loads beside the other bots. In public chat:
//   !rules             the rules it checks
//   !rule PATTERN      adds a rule (a regular expression, case ignored)
//   !warnings NICK     how often NICK was warned
//
// In velt-host, with the chatlink plug-in, add an nmdc_connect line as in
// headless-bot.js.

moderateHosts = ["example.org", "www.example.org"];

// Each rule: a pattern and what it stands for. Patterns with i match in
// any case; the groups say what to name in the warning.
moderateRules = [
  { pattern: /^(buy|sell|trade)\s+(\d+)\s+(\w+)/i, reason: "no trading in the main chat" },
  { pattern: /\b(viagra|casino|lottery)\b/i, reason: "no spam" },
  { pattern: /(\S)\1{7,}/, reason: "no flooding" },
  { pattern: /\b[A-Z]{12,}\b/, reason: "no shouting" }
];
moderateLink = /\b(https?):\/\/([^\/\s:]+)/i;

// Per nick, lowercased, "@" in front so that no nick clashes with a member
// such as "length".
moderateWarned = {};

// What a line breaks, or "" when it breaks nothing.
function moderateCheck(message) {
  for (var i = 0; i < moderateRules.length; i++) {
    var found = moderateRules[i].pattern.exec(message);
    if (found != null) return moderateRules[i].reason + " (" + found[0] + ")";
  }
  var link = moderateLink.exec(message);
  if (link != null && moderateHosts.indexOf(link[2].toLowerCase()) < 0)
    return "links to " + link[2] + " are not allowed";
  return "";
}

function moderateWarn(nick, why) {
  var key = "@" + nick.toLowerCase();
  moderateWarned[key] = (moderateWarned.hasOwnProperty(key) ? moderateWarned[key] : 0) + 1;
  var times = moderateWarned[key];
  sayPublic(nick + ": please, " + why + "." + (times >= 3 ? " That is warning " + times + "." : ""));
}

// A rule from a hub user: a pattern that does not compile is a script
// error, caught here and answered.
function moderateAddRule(text) {
  try {
    moderateRules.push({ pattern: new RegExp(text, "i"), reason: "no " + text });
    return "Rule added: /" + text + "/i";
  } catch (e) {
    return "Not a pattern: " + e.message;
  }
}

function moderateRuleList() {
  var shown = moderateRules.map(function(rule) { return rule.pattern.toString(); });
  return "Rules: " + shown.join(" ");
}

// The answer to one of our commands, or "" when the line is none.
function moderateCommand(message) {
  var command = /^!(rules|rule|warnings)(?:\s+(.+))?$/.exec(message.trim());
  if (command == null) return "";
  var what = command[1];
  var argument = command[2];
  if (what == "rules") return moderateRuleList();
  if (argument == undefined) return "!" + what + " takes an argument.";
  if (what == "rule") return moderateAddRule(argument);
  var key = "@" + argument.toLowerCase();
  var times = moderateWarned.hasOwnProperty(key) ? moderateWarned[key] : 0;
  return argument + " was warned " + times + " times.";
}

function moderatePublic(nick, message) {
  var answer = moderateCommand(message);
  if (answer != "") {
    sayPublic(answer);
    return;
  }
  var why = moderateCheck(message);
  if (why != "") moderateWarn(nick, why);
}

// velt-host with the chatlink plug-in names it after it.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };

_onPublic.push(moderatePublic);
