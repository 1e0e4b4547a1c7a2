// Dispatch: chat commands looked up by name in a table of functions and
// run with the line's words, as a command bot does.
var counts = {};
var commands = {
    seen: function(nick, arg) { counts[nick] = 1; return arg.length; },
    time: function(nick, arg) { return 12; },
    roll: function(nick, arg) { return (nick.length * 7 + arg.length) % 6 + 1; },
    help: function(nick, arg) { return 3; }
};
var names = ["seen", "time", "roll", "help", "roll"];
var nicks = ["alice", "bob", "carol"];
var args = ["", "bob", "2d6", "everything"];

var total = 0;
for (var round = 0; round < 30; round++) {
    for (var line = 0; line < 1000; line++) {
        var name = names[line % 5];
        var handler = commands[name];
        total += handler(nicks[line % 3], args[(line + round) % 4]);
    }
}
report(total);
