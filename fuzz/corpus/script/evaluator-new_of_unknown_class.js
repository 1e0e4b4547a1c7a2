o = new Nowhere();
Nowhere is not a valid class name;