// Strings: a long text built with +=, as a bot builds a reply or a log.
var total = 0;
for (var round = 0; round < 4; round++) {
    var s = "";
    for (var i = 0; i < 3000; i++)
        s += "<user" + i + "> line " + (i * 3) + "|";
    total += s.length;
}
report(total);
