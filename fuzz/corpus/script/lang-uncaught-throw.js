function deep(n) { if (n == 0) throw {message: "bottom"}; return deep(n - 1); }
try { deep(5); } catch (e) { sayConsole(e.message); }
x = 1;
throw "never caught";
