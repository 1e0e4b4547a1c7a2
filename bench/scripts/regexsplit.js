// Splitting on /\s+/: chat lines, with runs of spaces and tabs, cut into
// words and each word's length counted, as a word-count or command bot
// does with every line. (A loop runs at most 8192 rounds in velt: the
// long ones are nested.)
var lines = ["Hello  there everyone", "is anyone\taround   tonight", "hello AGAIN  my friends",
             "the weather is\t\tnice today", "who wants to  play a quiz", "!seen   Alice  Bob"];
var count = 0;
var letters = 0;
for (var outer = 0; outer < 500; outer++) {
    for (var round = 0; round < 100; round++) {
        for (var l = 0; l < 6; l++) {
            var parts = lines[l].split(/\s+/);
            count += parts.length;
            letters += parts[1].length;
        }
    }
}
report(count + "/" + letters);
