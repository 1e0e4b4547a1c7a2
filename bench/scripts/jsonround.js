// JSON round trip: a 30 KB answer of a web service parsed and written back,
// as a bot that reads a search API does.
var text = "{\"query\":\"velt\",\"total\":200,\"results\":[";
for (var i = 0; i < 200; i++) {
    if (i > 0)
        text += ",";
    text += "{\"id\":" + (1000 + i) + ",\"title\":\"Result number " + i + " about hubs\",\"url\":\"https://example.org/r/" + i +
        "\",\"score\":" + i + ".25" + ",\"tags\":[\"dc\",\"chat\",\"t" + i + "\"],\"seen\":1,\"owner\":null}";
}
text += "]}";

var total = 0;
var out = "";
for (var round = 0; round < 600; round++) {
    var answer = JSON.parse(text);
    out = JSON.stringify(answer, null, 0);
    total += answer.results.length + answer.results[round % 200].id;
}
report(total + "/" + out.length + "/" + text.length);
