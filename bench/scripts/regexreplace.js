// A global replace over a page of text: white space runs made one space,
// then every word's first letter put last, as a formatter or a game bot
// does to a web page it fetched.
var words = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "while", "hub",
             "users", "chat", "about", "files", "and", "music"];
var page = "";
for (var i = 0; i < 800; i++) {
    page += words[(i * 7) % 16];
    if (i % 9 == 0)
        page += ",  \n";
    else
        page += " ";
}
var total = 0;
for (var round = 0; round < 2000; round++) {
    var tidy = page.replace(/\s+/g, " ");
    var swapped = tidy.replace(/\b(\w)(\w*)\b/g, "$2$1");
    total += swapped.length + swapped.charCodeAt(round) + tidy.length;
}
report(total);
