// Switch: a command table dispatched with a switch on the command word, as
// a !command bot does, the default taking what no case names.
var words = ["seen", "time", "roll", "help", "kick", "nope", "op", "say"];
var total = 0;
for (var round = 0; round < 200; round++) {
    for (var line = 0; line < 1000; line++) {
        var word = words[(line + round) % 8];
        switch (word) {
        case "seen": total += 1; break;
        case "time": total += 2; break;
        case "roll": total += (line % 6) + 1; break;
        case "help": total += 4; break;
        case "kick":
        case "op": total += 6; break;
        default: total += 7;
        }
    }
}
report(total);
