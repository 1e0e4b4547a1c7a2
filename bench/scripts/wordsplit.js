// Word splitting and counting: chat lines lowercased and split on spaces,
// each word counted in an object, as a statistics bot does. (A loop runs
// at most 8192 rounds in velt: the long ones are nested.)
var lines = ["Hello there everyone", "is anyone around tonight", "hello AGAIN my friends",
             "the weather is nice today", "who wants to play a quiz", "Hello hello HELLO"];
var seen = {};
var words = 0;
for (var outer = 0; outer < 100; outer++) {
    for (var round = 0; round < 100; round++) {
        for (var l = 0; l < 6; l++) {
            var parts = lines[l].toLowerCase().split(" ");
            for (var w = 0; w < parts.length; w++) {
                var word = parts[w];
                if (seen[word] == undefined)
                    seen[word] = 0;
                seen[word] = seen[word] + 1;
                words += 1;
            }
        }
    }
}
report(words + "/" + seen["hello"]);
