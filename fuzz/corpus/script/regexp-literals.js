var a = 8, b = 2;
var q = a / b / 2;
var re = /^(buy|sell)\s+(\d+)/i;
var m = re.exec("SELL 40 now");
if (m) sayConsole(m[1] + m[2] + m.index + m.input);
if (q) /x/.test("x") && sayConsole("yes");
var t = [/[/]+/, /a\/b/g, /=/, /(?:)/, /\u0041\x42/m, /a.b/s, /a/y];
for (var i = 0; i < t.length; i++) sayConsole(t[i].source + t[i].global + t[i].lastIndex);
function f() { return /ab+c/gi; }
var x = f(); x.lastIndex = 3; sayConsole(f().lastIndex + typeof x + (x instanceof RegExp));
