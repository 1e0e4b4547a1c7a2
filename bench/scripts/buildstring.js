// Building strings piece by piece: a report line by line, and pieces
// joined.
var length = 0;
for (var round = 0; round < 100; round++) {
    var text = "";
    for (var i = 0; i < 1000; i++)
        text += "line " + i + ": " + "user" + (i % 50) + "\n";
    var parts = [];
    for (var j = 0; j < 500; j++)
        parts.push("p" + j);
    length += text.length + parts.join(",").length;
}
report(length);
