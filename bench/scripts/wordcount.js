// Word count: chat lines read character by character into words, counted
// in an object, as a statistics bot does.
var lines = ["hello there everyone", "is anyone around", "hello again", "the weather is nice today"];
var seen = {};
var words = 0;
for (var round = 0; round < 400; round++) {
    for (var l = 0; l < 4; l++) {
        var text = lines[l] + " ";
        var start = 0;
        for (var i = 0; i < text.length; i++) {
            if (text.charAt(i) == " ") {
                var word = text.substring(start, i);
                if (seen[word] == undefined)
                    seen[word] = 0;
                seen[word] = seen[word] + 1;
                words += 1;
                start = i + 1;
            }
        }
    }
}
report(words + seen["hello"]);
