function f() { z = 3; } f();
z;