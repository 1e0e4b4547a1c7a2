function mk() { return function() { return 9; }; }
mk()();