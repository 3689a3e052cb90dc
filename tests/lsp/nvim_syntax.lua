-- Loads every example in Neovim with the installed syntax and file-type detection, and checks
-- the file type, that no error was raised, and the highlight groups of a command's words.
-- Arguments: the examples directory. Exits with 1 and the reasons on standard error on failure.
local dir = _G.arg[1]
local failures = {}
local function fail(msg) table.insert(failures, msg) end

local function group_at(line, col)
  local id = vim.fn.synID(line, col, 1)
  return vim.fn.synIDattr(id, 'name')
end

for _, name in ipairs(vim.fn.readdir(dir)) do
  if name:match('%.txt$') then
    vim.v.errmsg = ''
    local ok, err = pcall(vim.cmd, 'edit ' .. vim.fn.fnameescape(dir .. '/' .. name))
    if not ok then fail(name .. ': ' .. tostring(err)) end
    if vim.bo.filetype ~= 'xqscript' then fail(name .. ': file type "' .. vim.bo.filetype .. '"') end
    vim.cmd('redraw')  -- highlight the whole window
    if vim.v.errmsg ~= '' then fail(name .. ': ' .. vim.v.errmsg) end
    if vim.b.current_syntax ~= 'xqscript' then fail(name .. ': syntax not loaded') end
    vim.cmd('bwipeout!')
  end
end

-- The words of one command.
vim.cmd('enew')
vim.bo.filetype = 'xqscript'
vim.api.nvim_buf_set_lines(0, 0, -1, false, {
  '// SlotFlagVer=1.1',
  '// a note',
  ':cfg-board:{neid=1, slot=1&&4, name="a \\" b", admstate=lock}; /* aside */',
})
local checks = {
  {1, 4, 'xqscriptHeader'}, {2, 4, 'xqscriptComment'}, {3, 3, 'xqscriptCommandName'},
  {3, 14, 'xqscriptParamName'}, {3, 27, 'xqscriptOperator'}, {3, 37, 'xqscriptString'},
  {3, 40, 'xqscriptEscape'}, {3, 66, 'xqscriptBlockComment'},
}
for _, c in ipairs(checks) do
  local got = group_at(c[1], c[2])
  if got ~= c[3] then fail(string.format('line %d col %d: %s, not %s', c[1], c[2], got, c[3])) end
end

dofile('nvim_finish.lua')(failures, 'syntax: every example highlighted')
