f = function g() { return 1; };
Functions not defined at statement-level are not meant to have a name;