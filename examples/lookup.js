// Lookup bot: "!title URL" in public chat fetches the page and answers with
// the text of its <title>.
//
// Anybody on the hub can make the bot fetch any http:// or https:// address
// it can reach, inside your network too: run it where that is harmless. The
// chat waits while a page loads.

titleLongest = 200;

// The lines of text joined by spaces, without the carriage returns that
// end lines of CR LF (a script string cannot hold that character).
function oneLine(text) {
  var lines = text.split("\n");
  for (var i = 0; i < lines.length; i++) {
    var line = lines[i];
    if (line.length > 0 && charToInt(line.charAt(line.length - 1)) == 13) lines[i] = line.substring(0, line.length - 1);
  }
  return lines.join(" ");
}

// The text between "<title...>" and "</title>" (either case), on one line
// and cut to titleLongest characters; "" when the page has none.
function pageTitle(page) {
  var start = page.indexOf("<title");
  if (start < 0) start = page.indexOf("<TITLE");
  if (start < 0) return "";
  page = page.substring(start, page.length);
  start = page.indexOf(">") + 1;
  var end = page.indexOf("</");
  if (start == 0 || end < start) return "";
  var title = oneLine(page.substring(start, end));
  if (title.length > titleLongest) title = title.substring(0, titleLongest) + "...";
  return title;
}

function answerTitle(nick, message) {
  if (message.indexOf("!title ") != 0) return;
  var url = message.substring(7, message.length);
  if (url.indexOf("http://") != 0 && url.indexOf("https://") != 0) {
    sayPublic(nick + ": !title takes an http:// or https:// address.");
    return;
  }
  var title = pageTitle(httpGet(url));
  if (title == "") sayPublic(nick + ": no title found at " + url);
  else sayPublic(nick + ": " + title);
}

// velt-host with the chatlink and webfetch plug-ins names these after them.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };
if (!httpGet) httpGet = function(url) { return http_get(url); };

_onPublic.push(answerTitle);
