s = "  !Seen BOB \xd0\x9f\xd0\xa0  "; t = s.trim().toLowerCase(); u = t.toUpperCase(); a = t.slice(1, -1) + t.substr(-3, 2);
b = t.indexOf("b", 2) + t.lastIndexOf("o") + t.charCodeAt(0); c = String.fromCharCode(104, 1055);
d = t.startsWith("!seen") + t.endsWith("b", 9) + t.includes("bob"); e = "ab".repeat(3).concat("x", 1);
f = t.replace("bob", "[$&$$]") + t.replace("o", function(m, at, all) { return at; }); g = t.split(" ", 2).length + t.split("").length;
h = "a".localeCompare("b") + t.trimLeft().length + t.trimRight().length;
