
undefined != undefined;