d = new Date(1700000000123.0); a = d.getFullYear() + d.getMonth() + d.getDate() + d.getDay() + d.getHours() + d.getMinutes() + d.getSeconds();
b = d.toISOString() + d.getTime(); e = new Date(-1); f = e.toISOString(); g = new Date(1e300);
try { g.toISOString(); } catch (x) { h = x; }
