// A !command table: switch with fall-through, default in the middle, break.
function answer(word, arg) {
    switch (word) {
    case "!help":
        return "commands: help roll seen";
    case "!roll":
    case "!dice":
        return "rolled " + (arg.length % 6 + 1);
    default:
        return "unknown " + word;
    case "!seen":
        return "seen " + arg;
    }
}
var lines = ["!help", "!roll 2d6", "!dice", "!seen bob", "!nope"];
for (var i = 0; i < lines.length; i++) {
    var line = lines[i];
    var space = line.indexOf(" ");
    var word = space < 0 ? line : line.substring(0, space);
    var arg = space < 0 ? "" : line.substring(space + 1, line.length);
    print(answer(word, arg));
}
