// Chat lines against a moderation bot's dozen patterns: each line tested
// against every pattern, and a command's groups read, as a bot does for
// every line a hub sends. (A loop runs at most 8192 rounds in velt: the
// long ones are nested.)
var patterns = [/^(buy|sell)\s+\d+/i, /https?:\/\/[^\s\/]+/, /\b(viagra|casino|lottery)\b/i, /(.)\1{4,}/,
                /[A-Z]{8,}/, /\d{3}-\d{4}/, /^\s*$/, /\bfree\s+money\b/i, /(?:idiot|stupid)/i, /<[^>]+>/,
                /^[a-z]+:\s/, /(\w+)@(\w+)\.com/];
var lines = ["Hello there everyone, how are you doing tonight?", "SELL 40 gold coins cheap, pm me",
             "check out http://example.com/page for the list", "who wants to play a quiz about movies",
             "aaaaaaaaargh my connection keeps dropping", "FREE   money at the casino, write to bob@mail.com",
             "!seen Alice", "nobody here is stupid, relax", "bob: did you get the file I sent?",
             "WHATISTHISNONSENSE in the main chat again"];
var command = /^!(\w+)(?:\s+(.*))?$/;
var hits = 0;
var named = 0;
for (var outer = 0; outer < 60; outer++) {
    for (var round = 0; round < 50; round++) {
        for (var l = 0; l < 10; l++) {
            var line = lines[l];
            for (var p = 0; p < 12; p++) {
                if (patterns[p].test(line))
                    hits += 1;
            }
            var m = command.exec(line);
            if (m != null)
                named += m[1].length + m[2].length;
        }
    }
}
report(hits + "/" + named);
