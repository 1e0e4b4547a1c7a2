// Calls with fewer and more arguments than declared; arguments.
function greet(nick, greeting) {
    if (greeting == undefined) greeting = "hello";
    return greeting + " " + nick;
}
print(greet("amy"));
print(greet("bob", "hi"));
function sum() {
    var total = 0;
    for (var i = 0; i < arguments.length; i++) total += arguments[i];
    return total;
}
print(sum(1, 2, 3, 4));
print(sum());
var a = 1, b = 2, c;
print(a + b);
print(c == undefined ? "c undefined" : "c set");
