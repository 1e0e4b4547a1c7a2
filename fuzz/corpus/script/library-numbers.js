a = Math.floor(7 / 2) + 1; b = Math.round(-2.5) + Math.ceil(1.2) + Math.abs(-3) + Math.min(3, 1) + Math.max(2, 5);
c = Math.pow(2, 40) + Math.sqrt(2) + Math.log(3) + Math.exp(1) + Math.sin(1) + Math.cos(1) + Math.atan2(1, 2) + Math.PI + Math.E;
d = parseInt("0x1f") + parseInt("101", 2) + parseFloat("3.5e2x") + isNaN("x") + isFinite(1) + Number(" 12 ");
x = 255; e = x.toString(16) + x.toFixed(2) + String(2.5); o = {a: 1}; f = o.hasOwnProperty("a");
