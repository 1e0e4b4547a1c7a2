function mk() { return {v: 8}; }
mk().v;