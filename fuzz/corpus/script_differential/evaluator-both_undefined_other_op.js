
undefined * undefined;