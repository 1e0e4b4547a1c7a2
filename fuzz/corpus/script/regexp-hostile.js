var e1 = "", e2 = "";
try { /(a+)+$/.test("aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"); } catch (e) { e1 = e.message; }
try { new RegExp("(ab"); } catch (e) { e2 = e.message; }
try { new RegExp("a", "gg"); } catch (e) { e2 = e2 + e.message; }
try { "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx".split(/(x+x+)+y/); } catch (e) { e1 = e1 + e.message; }
sayConsole(e1 + e2);
var big = "hello world ".repeat(10000);
sayConsole(big.split(/\s+/).length + big.replace(/o/g, "0").length + big.match(/l+/g).length);
