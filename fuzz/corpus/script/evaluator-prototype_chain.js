A = {x: 1}; B = {prototype: A}; o = new B;
o.x;