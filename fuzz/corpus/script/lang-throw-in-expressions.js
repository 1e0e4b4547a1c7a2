function t(v) { throw v; }
a = 1;
try { a = t(2) + t(3); } catch (e) { b = e; }
try { o = {p: t(4), q: 5}; } catch (e) { c = e; }
try { f = [1, t(5)]; } catch (e) { d = e; }
try { g = 1 ? t(6) : 0; } catch (e) { h = e; }
try { for (i = 0; i < 3; i += t(7)) {} } catch (e) { j = e; }
try { switch (t(8)) { case 1: k = 1; } } catch (e) { l = e; }
try { for (var m in t(9)) {} } catch (e) { n = e; }
try { new Object(t(10)); } catch (e) { p = e; }
