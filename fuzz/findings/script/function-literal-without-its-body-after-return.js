return
function()