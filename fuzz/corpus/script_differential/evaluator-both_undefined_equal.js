
undefined == undefined;