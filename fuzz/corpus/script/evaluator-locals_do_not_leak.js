function f() { var loc = 1; return loc; } f();
loc;