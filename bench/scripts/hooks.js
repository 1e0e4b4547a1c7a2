// Hook dispatch: every chat line runs every _onPublic hook, the way the
// client calls them.
var seen = 0;
var replies = 0;
var lastReply = "";

function onGreeting(nick, text) {
    if (text.indexOf("hello") == 0) {
        replies += 1;
        lastReply = "Hi " + nick + "!";
    }
}

function onCount(nick, text) {
    seen += 1;
}

function onCommand(nick, text) {
    if (text.charAt(0) == "!") {
        var command = text.substring(1, text.length);
        if (command == "time")
            replies += 2;
        if (command == "seen")
            lastReply = nick + " asked";
    }
}

var _onPublic = [];
_onPublic.push(onGreeting);
_onPublic.push(onCount);
_onPublic.push(onCommand);

var nicks = ["alice", "bob", "carol", "dave"];
var lines = ["hello there", "!time", "just chatting about the weather today", "!seen", "hello again"];
for (var round = 0; round < 6000; round++) {
    for (var m = 0; m < 5; m++) {
        for (_jsti = 0; _jsti < _onPublic.length; _jsti++)
            _onPublic[_jsti](nicks[m % 4], lines[m]);
    }
}
report(seen * 1000 + replies + lastReply.length);
