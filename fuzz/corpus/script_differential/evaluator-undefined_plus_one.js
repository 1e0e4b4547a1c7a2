
undefined + 1;