// Quiz bot: asks a question in public chat every few minutes, from a timer
// (setInterval), takes the first right answer, and gives the answer itself
// when nobody has it within a minute (setTimeout, cleared by a right
// answer). "!score" tells you your points.
//
// In velt-host, with the chatlink plug-in, add an nmdc_connect line as in
// headless-bot.js.

if (!quizEveryMs) quizEveryMs = 5 * 60 * 1000;
if (!quizAnswerMs) quizAnswerMs = 60 * 1000;

quizQuestions = [
  ["What is the capital of France?", "Paris"],
  ["How many legs has a spider?", "8"],
  ["Which planet is known as the red planet?", "Mars"],
  ["What is 7 times 6?", "42"],
  ["Which gas do plants take in from the air?", "CO2"],
];
quizNext = 0;
// The question asked, or -1 between questions, and the timer that gives
// its answer away.
quizOpen = -1;
quizGiveUp = 0;
// Per nick, with "@" in front so that no nick clashes with a member.
quizScores = {};

function quizAsk() {
  if (quizOpen >= 0) return;  // the last one is still open
  quizOpen = quizNext;
  quizNext = (quizNext + 1) % quizQuestions.length;
  sayPublic("Quiz: " + quizQuestions[quizOpen][0]);
  quizGiveUp = setTimeout(quizReveal, quizAnswerMs);
}

function quizReveal() {
  sayPublic("Nobody knew: the answer was " + quizQuestions[quizOpen][1] + ".");
  quizOpen = -1;
}

function quizHear(nick, message) {
  if (message == "!score") {
    var score = quizScores["@" + nick];
    if (score == undefined) score = 0;
    sayPublic(nick + ", you have " + score + " points.");
    return;
  }
  if (quizOpen < 0 || message != quizQuestions[quizOpen][1]) return;
  clearTimeout(quizGiveUp);
  if (quizScores["@" + nick] == undefined) quizScores["@" + nick] = 0;
  quizScores["@" + nick] = quizScores["@" + nick] + 1;
  sayPublic(nick + " is right: " + quizQuestions[quizOpen][1] + "! " + nick + " has "
    + quizScores["@" + nick] + " points.");
  quizOpen = -1;
}

// velt-host names the hub functions after its plug-in.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };

setInterval(quizAsk, quizEveryMs);
_onPublic.push(quizHear);
