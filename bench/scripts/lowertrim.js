// Lowercase and trim of every chat line, the first thing a command bot
// does with what it reads. (A loop runs at most 8192 rounds in velt: the
// long one is nested.)
var lines = ["  !Seen Bob  ", "!TOP   ", "   hello there", "!Quiz start ", "  Nothing to see ",
             "  !seen ALICE", "plain line", "  !HELP me  "];
var commands = 0;
var bytes = 0;
for (var outer = 0; outer < 100; outer++) {
    for (var round = 0; round < 300; round++) {
        for (var l = 0; l < 8; l++) {
            var line = lines[l].trim().toLowerCase();
            bytes += line.length;
            if (line.indexOf("!") == 0)
                commands += 1;
        }
    }
}
report(commands + "/" + bytes);
